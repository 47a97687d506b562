# The fuzz targets, shared by the fuzz build (fuzz/CMakeLists.txt) and the
# replay tests of the normal suite (tests/fuzz): for each, its libraries, the
# files of the demo file base its seed corpus starts from (SEEDS) and those
# of the seeds the fuzz build makes itself (MADE: small pictures, a CSV).
set(DRAVON38_FUZZ_TARGETS profile_reader strict_ini picture_sniff qt_picture language_tables csv_import link_messages modbus_tag_map modbus_frames
    audit_anchor users_settings utf8_code_points)

set(DRAVON38_FUZZ_profile_reader_LIBS dravon38_files)
set(DRAVON38_FUZZ_profile_reader_SEEDS Parameter/*.ini Dravon38/*.ini Languages/*.ini)

set(DRAVON38_FUZZ_strict_ini_LIBS dravon38_services)
set(DRAVON38_FUZZ_strict_ini_SEEDS Parameter/*.ini Dravon38/*.ini)

set(DRAVON38_FUZZ_picture_sniff_LIBS dravon38_files)
set(DRAVON38_FUZZ_picture_sniff_SEEDS Standard/*.gif Standard/*.wmf Dravon38/*.gif)
set(DRAVON38_FUZZ_picture_sniff_MADE *.gif *.bmp *.wmf)

set(DRAVON38_FUZZ_qt_picture_LIBS dravon38_qt)
set(DRAVON38_FUZZ_qt_picture_SEEDS Standard/*.gif Standard/*.wmf Dravon38/*.gif)
set(DRAVON38_FUZZ_qt_picture_MADE *.gif *.bmp *.wmf)
set(DRAVON38_FUZZ_qt_picture_QT ON)

set(DRAVON38_FUZZ_language_tables_LIBS dravon38_files)
set(DRAVON38_FUZZ_language_tables_SEEDS Languages/*.ini)

set(DRAVON38_FUZZ_csv_import_LIBS dravon38_presets_tool)
set(DRAVON38_FUZZ_csv_import_MADE *.csv)

# Topics and payloads of the machine link; the seeds are kept inputs alone.
set(DRAVON38_FUZZ_link_messages_LIBS dravon38_link)

set(DRAVON38_FUZZ_modbus_tag_map_LIBS dravon38_link)
set(DRAVON38_FUZZ_modbus_tag_map_SEEDS Parameter/*.csv)

# Answers of a Modbus server to a request the input chooses; the seeds are kept inputs alone.
set(DRAVON38_FUZZ_modbus_frames_LIBS dravon38_link)

# The panel's settings for its operators.
set(DRAVON38_FUZZ_users_settings_LIBS dravon38_accounts dravon38_files)
set(DRAVON38_FUZZ_users_settings_SEEDS Parameter/Users.ini)
# A line of the error log read for the audit trail's anchor; the seeds are kept inputs alone.
set(DRAVON38_FUZZ_audit_anchor_LIBS dravon38_audit)
# UTF-8 text read by code point (what the panel checks its fonts against); the seeds are the language tables.
set(DRAVON38_FUZZ_utf8_code_points_LIBS dravon38_platform)
set(DRAVON38_FUZZ_utf8_code_points_SEEDS Languages/*.ini)

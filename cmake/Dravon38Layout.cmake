# Where an install puts the panel's file base (docs/installed-layout.md), for
# the prefix of that install: the same rule the programs apply when they look
# for it from their own folder (src/app/common/InstalledLayout.cpp).
#
# dravon38_place(<prefix> <dir> <out>): a folder of GNU's that may lie outside
# the prefix: an absolute dir as it stands; below the prefixes / and /usr at
# the root (/etc, /var), below /opt/NAME in /etc/opt/NAME and /var/opt/NAME;
# else below the prefix.
function(dravon38_place prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(place "${dir}")
  elseif(prefix STREQUAL "/" OR prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/")
    set(place "/${dir}")
  elseif(prefix MATCHES "^/opt/(.+)$")
    set(place "/${dir}/opt/${CMAKE_MATCH_1}")
  else()
    set(place "${prefix}/${dir}")
  endif()
  string(REGEX REPLACE "/+" "/" place "${place}")
  string(REGEX REPLACE "(.)/$" "\\1" place "${place}")
  set(${out} "${place}" PARENT_SCOPE)
endfunction()

# dravon38_layout(<prefix> <bindir> <datadir> <sysconfdir> <localstatedir>)
# sets DRAVON38_BINDIR, DRAVON38_DATA_DIR, DRAVON38_CONFIG_DIR and
# DRAVON38_STATE_DIR, all absolute, for that prefix.
function(dravon38_layout prefix bindir datadir sysconfdir localstatedir)
  foreach(dir bindir datadir)
    if(IS_ABSOLUTE "${${dir}}")
      set(${dir}_full "${${dir}}")
    else()
      set(${dir}_full "${prefix}/${${dir}}")
    endif()
  endforeach()
  dravon38_place("${prefix}" "${sysconfdir}" etc)
  dravon38_place("${prefix}" "${localstatedir}" var)
  set(DRAVON38_BINDIR "${bindir_full}" PARENT_SCOPE)
  set(DRAVON38_DATA_DIR "${datadir_full}/dravon38" PARENT_SCOPE)
  set(DRAVON38_CONFIG_DIR "${etc}/dravon38" PARENT_SCOPE)
  set(DRAVON38_STATE_DIR "${var}/lib/dravon38" PARENT_SCOPE)
endfunction()

# dravon38_configure_unit(<template> <out> <prefix> <bindir> <datadir> <sysconfdir> <localstatedir>)
# writes the systemd unit for an install below prefix.
function(dravon38_configure_unit template out prefix bindir datadir sysconfdir localstatedir)
  dravon38_layout("${prefix}" "${bindir}" "${datadir}" "${sysconfdir}" "${localstatedir}")
  configure_file("${template}" "${out}" @ONLY)
endfunction()

# cmake -DCORPUS=<folder> -DBASE=<demo file base> -DPATTERNS=<globs below BASE>
#       -DMADE=<seeds the fuzz build made> -DMADE_PATTERNS=<globs below MADE>
#       -DKEPT=<kept inputs> -P SeedCorpus.cmake
# Copies the seeds of one fuzz target into its corpus folder; what the
# fuzzer added there before stays.
file(MAKE_DIRECTORY "${CORPUS}")
set(seeds)
foreach(pattern IN LISTS PATTERNS)
  file(GLOB found "${BASE}/${pattern}")
  list(APPEND seeds ${found})
endforeach()
foreach(pattern IN LISTS MADE_PATTERNS)
  file(GLOB found "${MADE}/${pattern}")
  list(APPEND seeds ${found})
endforeach()
file(GLOB kept "${KEPT}/*")
list(APPEND seeds ${kept})
foreach(seed IN LISTS seeds)
  if(NOT IS_DIRECTORY "${seed}")
    file(COPY "${seed}" DESTINATION "${CORPUS}")
  endif()
endforeach()

# The folders of src/ from the bottom up. A file may include headers of its
# own folder and of folders on lower lines only: nothing points up and no two
# folders on one line include each other, so there is no cycle.
# The kit (style and painted components) knows no farm type; the core
# folders know no Qt; each `ui/` folder is the Qt side of its core folder.
set(HT_LAYERS
  "kit log"
  "state"
  "calendar"
  "areas"
  "demo sync"
  "planning report workers"
  "state/ui calendar/ui sync/ui"
  "areas/ui"
  "planning/ui report/ui workers/ui"
  "shell"
  "shell/ui"
  "."
)

# Fails with every include of src/ that points to its own level or up.
function(ht_check_layers source_dir)
  set(level 0)
  foreach(line IN LISTS HT_LAYERS)
    string(REPLACE " " ";" folders "${line}")
    foreach(folder IN LISTS folders)
      set(rank_${folder} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()

  file(GLOB_RECURSE files RELATIVE ${source_dir} ${source_dir}/*.h ${source_dir}/*.cpp)
  set(problems "")
  foreach(file IN LISTS files)
    get_filename_component(from ${file} DIRECTORY)
    if(from STREQUAL "")
      set(from ".")
    endif()
    if(NOT DEFINED rank_${from})
      string(APPEND problems "\n  ${file}: the folder ${from} has no place in HT_LAYERS")
      continue()
    endif()
    file(STRINGS ${source_dir}/${file} includes REGEX "^#include \"")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${include}")
      get_filename_component(to ${header} DIRECTORY)
      if(to STREQUAL "" OR to STREQUAL from)
        continue()
      endif()
      if(NOT DEFINED rank_${to})
        string(APPEND problems "\n  ${file}: includes ${header} from ${to}, which has no place in HT_LAYERS")
      elseif(NOT rank_${to} LESS rank_${from})
        string(APPEND problems "\n  ${file}: includes ${header}, but ${to} is not below ${from}")
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Includes that point up (folder order in cmake/layers.cmake):${problems}")
  endif()
endfunction()

# Run as a script: cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P cmake/layers.cmake
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SOURCE_DIR)
  ht_check_layers(${SOURCE_DIR})
  if(DEFINED STAMP)
    file(TOUCH ${STAMP})
  endif()
endif()

# Fails when a source file includes a header of a layer above its own. The layers, lowest first;
# a file of one may include its own layer and those before it.
#
#   cmake -DSOURCE_DIR=<repository>/source -P CheckLayers.cmake

set(layers platform core dsp voices mixer engine plugin kits editor pages)

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")

foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" layer "${file}")
    list(FIND layers "${layer}" rank)

    if(rank LESS 0)
        continue()
    endif()

    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")

    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([a-z]+)/.*$" "\\1" target "${line}")
        list(FIND layers "${target}" targetRank)

        if(targetRank GREATER rank)
            string(STRIP "${line}" line)
            string(APPEND violations "\n  ${file}: ${line}")
        endif()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Includes that point up the layers:${violations}")
endif()

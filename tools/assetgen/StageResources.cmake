# Stages Orrinet's resource tree for packing: the hand-written files, then the free fonts under
# the names the program loads, with their licence. The generated pictures are written into the
# same tree by assetgen afterwards.
#   cmake -DSOURCE=<Apps/Orrinet/Resources> -DSTAGE=<folder> -DFONTS=<name=file;...> -DLICENCE=<file> -P StageResources.cmake
foreach(var SOURCE STAGE FONTS LICENCE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageResources.cmake needs ${var}")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${SOURCE}/" DESTINATION "${STAGE}")

set(font_folder "${STAGE}/ui/default/common/fonts")
file(MAKE_DIRECTORY "${font_folder}")
string(REPLACE "|" ";" FONTS "${FONTS}")
foreach(pair IN LISTS FONTS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "The font ${source} is missing: run scripts/install-deps.sh")
  endif()
  file(COPY_FILE "${source}" "${font_folder}/${name}")
endforeach()
file(COPY_FILE "${LICENCE}" "${font_folder}/DejaVu-LICENSE.txt")

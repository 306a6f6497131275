# Stages Orrinet's resource tree for packing: the hand-written files, then the free fonts under
# the names the program loads, with their licence. The generated pictures are written into the
# same tree by assetgen afterwards.
# The parameter-set templates shared by the units' model directories are copied into each of
# them, since a model directory is read on its own.
# The factory-reset data of each unit model, written as plain folders, is zipped into
# "factory_reset/<model>.klb.zip", the "<name>.klb" folder at the top of the archive.
#   cmake -DSOURCE=<Apps/Orrinet/Resources> -DSTAGE=<folder> -DFONTS=<name=file|...> -DLICENCE=<file>
#         -DMODEL_TEMPLATES=<folder> -DMODEL_DIRS=<dir|...> -DFACTORY_RESET=<folder> -P StageResources.cmake
foreach(var SOURCE STAGE FONTS LICENCE MODEL_TEMPLATES MODEL_DIRS FACTORY_RESET)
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

file(GLOB templates "${MODEL_TEMPLATES}/*.vxmt")
string(REPLACE "|" ";" MODEL_DIRS "${MODEL_DIRS}")
foreach(dir IN LISTS MODEL_DIRS)
  if(NOT EXISTS "${STAGE}/config/parameters/${dir}/dravon.xml")
    message(FATAL_ERROR "The model directory config/parameters/${dir} has no dravon.xml")
  endif()
  file(COPY ${templates} DESTINATION "${STAGE}/config/parameters/${dir}")
endforeach()

file(MAKE_DIRECTORY "${STAGE}/factory_reset")
file(GLOB factory_models LIST_DIRECTORIES true "${FACTORY_RESET}/*")
foreach(model_folder IN LISTS factory_models)
  if(NOT IS_DIRECTORY "${model_folder}")
    continue()
  endif()
  get_filename_component(model "${model_folder}" NAME)
  file(GLOB backup_folders RELATIVE "${model_folder}" "${model_folder}/*.klb")
  if(NOT backup_folders)
    message(FATAL_ERROR "The factory-reset data ${model_folder} holds no .klb folder")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${STAGE}/factory_reset/${model}.klb.zip" --format=zip --mtime=2026-01-01 ${backup_folders}
                  WORKING_DIRECTORY "${model_folder}" RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "Cannot zip the factory-reset data ${model_folder}")
  endif()
endforeach()

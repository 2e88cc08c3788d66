# Copies every file of SOURCE (the effect files, which may not exist yet) into DESTINATION.
file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB shader_files ${SOURCE}/*)
if(shader_files)
  file(COPY ${shader_files} DESTINATION ${DESTINATION})
endif()

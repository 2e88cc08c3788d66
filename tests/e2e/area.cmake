# The end-to-end test talks to its own X server: Xlib and the XTest extension.
find_package(X11 REQUIRED)
if(NOT X11_Xtst_FOUND)
  message(FATAL_ERROR "the end-to-end test needs the XTest library (libxtst-dev)")
endif()
target_link_libraries(glim_tests_${area} PRIVATE X11::X11 X11::Xtst)

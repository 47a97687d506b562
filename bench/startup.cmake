# Start-up to the first frame: the panel as a process against a hello-world
# window of the same size (bench/startup/HelloWindow.cpp), at 800, 1024 and 1280.
if(DRAVON38_BUILD_QT)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(hello_window startup/HelloWindow.cpp)
  target_link_libraries(hello_window PRIVATE Qt6::Widgets)
  dravon38_warnings(hello_window)
endif()

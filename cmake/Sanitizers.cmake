option(KELVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KELVO_TSAN "Build with ThreadSanitizer" OFF)
if(KELVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # A position-independent sanitizer build carries over two million relative relocations, applied at every
  # start: a third of a short command's processor time, and the test suite starts the program and the
  # suites some thousand times.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()
if(KELVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

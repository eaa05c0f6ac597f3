option(KELVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KELVO_TSAN "Build with ThreadSanitizer" OFF)
if(KELVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # A position-independent sanitizer build carries over two million relative relocations, applied at every
  # start: a third of a short command's processor time, and the test suite starts the program and the
  # suites some thousand times.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
  # The ci preset builds with clang at -O1: GCC took twice the processor time for the same tree (2,700 s against
  # 1,340 on eight cores), which a cold two-core CI run cannot spare, and the suite ran as fast.
  # It adds -fsanitize-trap=undefined: undefined behaviour found stops the program at an illegal instruction (the
  # address sanitizer prints where, with handle_sigill=1) instead of in the runtime, which names the check, and
  # no check carries a descriptor for every start to register. Every check stays; the debug preset keeps the
  # runtime's words.
  # Its test presets add intercept_tls_get_addr=0: clang 14's runtime misreads the thread-local blocks of
  # libraries loaded later under this glibc, and the leak check then scanned a range from near address
  # zero and crashed at exit (one run in twenty of a platform suite). Without it those blocks are not scanned for
  # pointers, which can only report more leaks, never fewer.
endif()
if(KELVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

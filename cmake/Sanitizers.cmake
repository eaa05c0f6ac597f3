option(KELVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KELVO_TSAN "Build with ThreadSanitizer" OFF)
if(KELVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # A position-independent sanitizer build carries over two million relative relocations, applied at every
  # start: a third of a short command's processor time, and the test suite starts the program and the
  # suites some thousand times.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
  # The ci preset builds at -O1. At -Og the libraries compiled in a fifth less processor time and the suite used
  # the same, but -Og leaves the standard library's small functions out of line: a value nested 4,096 deep (the
  # JSON parser's hard limit) took some 30 frames a level to destroy and overflowed the stack.
  # The ci preset adds -fsanitize-undefined-trap-on-error: undefined behaviour found stops the program at an
  # illegal instruction (the address sanitizer prints where, with handle_sigill=1) instead of in the runtime,
  # which names the check. GCC gives each of the 416,000 checks a descriptor that the address sanitizer then
  # guards as a global of the program: 53 MB of data every start registered and every leak check scanned, most
  # of a short process's page faults. Every check stays; the debug preset keeps the runtime's words.
endif()
if(KELVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

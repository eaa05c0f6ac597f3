# KELVO_WERROR (on in the ci preset) turns every warning into an error, so none lands.
option(KELVO_WERROR "Treat warnings as errors" OFF)

function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Werror=return-type -Werror=format-security>)
  # Clang asks for braces around every member of an aggregate (a rectangle's origin and size); GCC does not.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-braces>)
  endif()
  if(KELVO_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
endfunction()

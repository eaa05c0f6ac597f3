# The standard headers nearly every source of the platform and application libraries includes, parsed
# once per library (the application's layers share one) instead of once per source: with the sanitizer
# build most of a small source's compile time is spent in them. The speech and sensor libraries keep plain
# builds (their C-style sources include little of the standard library). On in the ci preset: a cold
# sanitizer build of the platform and application libraries takes about a fifth less processor time; with
# a warm compiler cache the headers are restored from the cache (every object still hits), which adds a
# few seconds.
option(KELVO_PCH "Precompiled standard headers for the platform and application libraries" OFF)

function(kelvo_precompiled_headers target)
  if(KELVO_PCH)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <cmath> <cstdint> <cstdio> <functional> <map> <memory> <optional> <string> <string_view>
      <utility> <variant> <vector>)
  endif()
endfunction()

# A library with the same flags and standard headers as FROM uses FROM's precompiled header.
function(kelvo_reuse_precompiled_headers target from)
  if(KELVO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# The standard headers nearly every source of the platform and application libraries includes, parsed
# once per library instead of once per source: with the sanitizer build most of a small source's compile
# time is spent in them. The speech and sensor libraries keep plain builds (their C-style sources
# include little of the standard library). On in the ci preset: a cold sanitizer build of the two libraries
# takes about a fifth less processor time; with a warm compiler cache the two headers are restored from the
# cache (every object still hits), which adds a few seconds.
option(KELVO_PCH "Precompiled standard headers for kelvo_platform and kelvo_app" OFF)

function(kelvo_precompiled_headers target)
  if(KELVO_PCH)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <cmath> <cstdint> <cstdio> <functional> <map> <memory> <optional> <string> <string_view>
      <utility> <variant> <vector>)
  endif()
endfunction()

# ZENVARO_SANITIZE builds everything with a sanitizer:
#   address  AddressSanitizer and UndefinedBehaviorSanitizer
#   thread   ThreadSanitizer
# Every finding ends the process, so a test that meets one fails.
#
# GCC's instrumentation makes its flow analysis report values that are always
# set (a moved std::optional<std::string>, the waiter list's slots) as maybe
# uninitialized; GCC's manual advises against -Werror with sanitizers for
# this warning. The normal build keeps it as an error.
set(ZENVARO_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE ZENVARO_SANITIZE PROPERTY STRINGS "" address thread)

set(ZENVARO_SANITIZER_COMPILE_OPTIONS "")
set(ZENVARO_SANITIZER_LINK_OPTIONS "")
if(ZENVARO_SANITIZE STREQUAL "address")
  # The dynamic-type check (vptr) needs type information in every library
  # that shares the standard library's inline code with the program, and
  # WebKit is built without it: JavaScriptCore's shared pointers would be
  # reported as objects of no known type.
  set(ZENVARO_SANITIZER_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
  set(ZENVARO_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
elseif(ZENVARO_SANITIZE STREQUAL "thread")
  # Asio orders its strands with fences as well as locks; ThreadSanitizer
  # sees the locks, and GCC warns that it cannot see the fences. Asio's
  # reference counts release on each decrement and take the acquire fence
  # only on the last one, so the sanitizer would report the deletion that
  # follows as racing with another thread's decrement: without std::atomic
  # Asio counts with acquire-release operations, which the sanitizer sees.
  set(ZENVARO_SANITIZER_COMPILE_OPTIONS -fsanitize=thread -Wno-tsan -DBOOST_ASIO_DISABLE_STD_ATOMIC)
  set(ZENVARO_SANITIZER_LINK_OPTIONS -fsanitize=thread)
elseif(NOT ZENVARO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZENVARO_SANITIZE must be empty, address or thread, not '${ZENVARO_SANITIZE}'")
endif()
if(ZENVARO_SANITIZER_COMPILE_OPTIONS)
  add_compile_options(${ZENVARO_SANITIZER_COMPILE_OPTIONS} -fno-omit-frame-pointer -g1
                      -Wno-maybe-uninitialized)
  add_link_options(${ZENVARO_SANITIZER_LINK_OPTIONS})
endif()

# For code loaded into a process we do not build (WebKit's web process),
# which has no sanitizer runtime to load it with.
function(zenvaro_without_sanitizers target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(REMOVE_ITEM options ${ZENVARO_SANITIZER_COMPILE_OPTIONS} ${ZENVARO_SANITIZER_LINK_OPTIONS})
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()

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

if(NOT ZENVARO_SANITIZE STREQUAL "")
  add_compile_options(-Wno-maybe-uninitialized -g1)
endif()
if(ZENVARO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ZENVARO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ZENVARO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZENVARO_SANITIZE must be empty, address or thread, not '${ZENVARO_SANITIZE}'")
endif()

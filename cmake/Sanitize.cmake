# VORN_SANITIZE: every target built with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer.
# Undefined behaviour stops the program at the first finding whoever starts it, so a finding fails the test
# even when it happens in a child process a test starts. Only the tests that run without the engine
# (labels unit, gui, dbus) are registered: LibreOffice is not instrumented.
option(VORN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VORN_SANITIZE)
  # What a 2-core CI machine waits for is this build, so it is made cheap: unoptimised (the instrumented code
  # costs the optimiser three times what it costs unoptimised, 87 s against 29 s of CPU for one unity batch,
  # while the tests take a third longer) and without debug information (a quarter less again). A finding
  # still names its place: UBSan's reports carry the file and line built into each check, and ASan's stacks
  # name the functions (frame pointers kept); a build with -g1 adds the lines of ASan's frames.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O0 -g0)
  add_link_options(-fsanitize=address,undefined)
endif()

# True when a test with these labels runs in this build: in the sanitized build, only a test all of whose
# labels are unit, gui or dbus (an engine or x11 test on a private bus runs the engine or the whole program).
function(vorn_test_registered out labels)
  set(${out} TRUE PARENT_SCOPE)
  if(VORN_SANITIZE)
    set(others ${labels})
    list(FILTER others EXCLUDE REGEX "^(unit|gui|dbus)$")
    if(others OR NOT labels)
      set(${out} FALSE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# vorn-tests builds the registered test programs and what they start, nothing else (no benchmarks).
function(vorn_add_tests_target)
  get_property(tests GLOBAL PROPERTY VORN_REGISTERED_TESTS)
  add_custom_target(vorn-tests)
  # The fuzz build registers no test programs.
  if(tests)
    add_dependencies(vorn-tests ${tests})
  endif()
endfunction()

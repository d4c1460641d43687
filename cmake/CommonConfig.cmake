# One interface target carries the language level, warnings and Qt flags for every target.
add_library(tolvane_common INTERFACE)
target_compile_features(tolvane_common INTERFACE cxx_std_20)
target_compile_options(tolvane_common INTERFACE
    -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(tolvane_common INTERFACE
    QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)
if(TOLVANE_WERROR)
    target_compile_options(tolvane_common INTERFACE -Werror)
endif()
if(TOLVANE_SANITIZE)
    target_compile_options(tolvane_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(tolvane_common INTERFACE -fsanitize=address,undefined)
endif()

# The user interface language and the app catalogs in the kit's text lookup.
add_library(vorn-ui-i18n ${CMAKE_CURRENT_LIST_DIR}/i18n.hpp ${CMAKE_CURRENT_LIST_DIR}/i18n.cpp)
target_link_libraries(vorn-ui-i18n PUBLIC vorn-ui vorn-widgets)
target_sources(vorn-ui-unit-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/i18n_test.cpp)

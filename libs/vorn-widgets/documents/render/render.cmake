# The markdown renderer: the document tree drawn as widgets (blocks, lists and tables, inline text and links,
# inline formulas, code blocks).
target_sources(vorn-widgets PRIVATE
  documents/render.cpp documents/render/boxes.cpp documents/render/blocks.cpp documents/render/table.cpp
  documents/render/text.cpp documents/render/math_text.cpp documents/render/code.cpp)
list(APPEND script_gui_tests documents/render_gui_test.cpp)
list(APPEND unit_tests documents/render/code_test.cpp documents/render/math_text_test.cpp)

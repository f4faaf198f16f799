#pragma once
// Pango, and the few GLib functions the text code calls, loaded when text is first measured or drawn instead of
// with the program (native builds). A run that draws no text then never maps Pango, HarfBuzz, GLib, GIO and the
// dozen libraries they bring, which were a third of the program's bare launch.
//
// The program names none of these libraries, so their functions are called through this table, never directly:
// pango().pango_layout_new(...) where the header declares pango_layout_new.

#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

// Every function of the libraries the text code uses.
#define TRELVO_PANGO_FUNCTIONS(F)               \
    F(g_object_unref)                           \
    F(g_type_check_instance_is_a)               \
    F(g_unichar_get_script)                     \
    F(g_utf8_get_char_validated)                \
    F(pango_cairo_context_set_font_options)     \
    F(pango_cairo_font_map_new_for_font_type)   \
    F(pango_cairo_show_layout)                  \
    F(pango_cairo_show_layout_line)             \
    F(pango_context_set_round_glyph_positions)  \
    F(pango_fc_font_get_pattern)                \
    F(pango_fc_font_get_type)                   \
    F(pango_font_description_free)              \
    F(pango_font_description_new)               \
    F(pango_font_description_set_absolute_size) \
    F(pango_font_description_set_family)        \
    F(pango_font_description_set_stretch)       \
    F(pango_font_description_set_style)         \
    F(pango_font_description_set_weight)        \
    F(pango_font_map_create_context)            \
    F(pango_font_map_load_font)                 \
    F(pango_layout_get_extents)                 \
    F(pango_layout_get_iter)                    \
    F(pango_layout_get_lines_readonly)          \
    F(pango_layout_get_unknown_glyphs_count)    \
    F(pango_layout_index_to_pos)                \
    F(pango_layout_iter_free)                   \
    F(pango_layout_iter_get_baseline)           \
    F(pango_layout_iter_get_line_extents)       \
    F(pango_layout_iter_get_line_readonly)      \
    F(pango_layout_iter_next_line)              \
    F(pango_layout_line_get_extents)            \
    F(pango_layout_new)                         \
    F(pango_layout_set_alignment)               \
    F(pango_layout_set_font_description)        \
    F(pango_layout_set_text)                    \
    F(pango_layout_set_width)                   \
    F(pango_layout_set_wrap)

namespace graphics {

// One pointer a function, each of the type its header declares.
struct PangoLibrary {
#define TRELVO_PANGO_POINTER(name) decltype(&::name) name = nullptr;
    TRELVO_PANGO_FUNCTIONS(TRELVO_PANGO_POINTER)
#undef TRELVO_PANGO_POINTER
};

// The libraries' functions, the libraries loaded at the first call (from any thread) and kept for the life of the
// process; std::runtime_error, saying what is missing, when they cannot be loaded.
const PangoLibrary& pango();

}  // namespace graphics

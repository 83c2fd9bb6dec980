#version 450
// Writes the clear colour of one target, or of two with TWO_TARGETS.
layout(push_constant) uniform Clear {
    vec4 colors[2];
} u_clear;
layout(location = 0) out vec4 o_color0;
#ifdef TWO_TARGETS
layout(location = 1) out vec4 o_color1;
#endif

void main() {
    o_color0 = u_clear.colors[0];
#ifdef TWO_TARGETS
    o_color1 = u_clear.colors[1];
#endif
}

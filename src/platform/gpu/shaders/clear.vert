#version 450
// A triangle that covers the whole viewport, from the vertex index alone; at
// depth 0, or at the far plane (1) with FAR_PLANE.
void main() {
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
#ifdef FAR_PLANE
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
#else
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
#endif
}

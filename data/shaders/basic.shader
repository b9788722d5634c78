// Sprites and flat shapes: vertex colour, times the texture on unit 0 when one is bound.
layout(std140) uniform Uniforms {
    mat4 projection;
    mat4 view;
    mat4 model;
    int has_texture;
};

#ifdef VERT_SHADER
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_texcoord;
layout(location = 2) in vec4 in_color;
out vec2 texcoord;
out vec4 color;
void main() {
    texcoord = in_texcoord;
    color = in_color;
    gl_Position = projection * view * model * vec4(in_position, 0.0, 1.0);
}
#endif

#ifdef FRAG_SHADER
uniform sampler2D tex;
in vec2 texcoord;
in vec4 color;
out vec4 frag_color;
void main() {
    frag_color = has_texture == 1 ? color * texture(tex, texcoord) : color;
}
#endif

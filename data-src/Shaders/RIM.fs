// Glancing angles glow in rim_color, tinted by constant_color; the surface
// texture's alpha keeps cut-out parts dark.
uniform sampler2D tex0;
uniform vec4 rim_color;
uniform vec4 constant_color;
varying vec3 normal;
varying vec3 toEye;
varying vec2 uv0;

void main()
{
    float facing = abs(dot(normalize(normal), normalize(toEye)));
    float rim = pow(1.0 - facing, 3.0);
    float alpha = rim * rim_color.a * constant_color.a * texture2D(tex0, uv0).a;
    gl_FragColor = vec4(rim_color.rgb * constant_color.rgb, alpha);
}

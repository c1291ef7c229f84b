// The rim fades where the lightmap is dark, so shadowed parts do not glow.
uniform sampler2D tex0;
uniform sampler2D tex_lm;
uniform vec4 rim_color;
uniform vec4 constant_color;
varying vec3 normal;
varying vec3 toEye;
varying vec2 uv0;
varying vec2 uvLightmap;

void main()
{
    float facing = abs(dot(normalize(normal), normalize(toEye)));
    float rim = pow(1.0 - facing, 3.0);
    vec3 light = texture2D(tex_lm, uvLightmap).rgb;
    float alpha = rim * rim_color.a * constant_color.a * texture2D(tex0, uv0).a *
                  max(max(light.r, light.g), light.b);
    gl_FragColor = vec4(rim_color.rgb * constant_color.rgb, alpha);
}

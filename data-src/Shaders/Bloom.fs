// Adds the blurred bright parts (tex1), scaled by vBloomColor, to the frame (tex0).
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform vec4 vBloomColor;
varying vec2 uv;

void main()
{
    vec3 frame = texture2D(tex0, uv).rgb;
    vec3 glow = texture2D(tex1, uv).rgb * vBloomColor.rgb * vBloomColor.a;
    gl_FragColor = vec4(frame + glow, 1.0);
}

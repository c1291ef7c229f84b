// Grows the written texels of a 512 x 512 working texture by one texel (the
// brightest neighbour wins), so that bilinear lookups at island borders do
// not bleed the empty background in.
uniform sampler2D tex0;
varying vec2 uv;

void main()
{
    const float texel = 1.0 / 512.0;
    vec4 best = texture2D(tex0, uv);
    best = max(best, texture2D(tex0, uv + vec2(texel, 0.0)));
    best = max(best, texture2D(tex0, uv - vec2(texel, 0.0)));
    best = max(best, texture2D(tex0, uv + vec2(0.0, texel)));
    best = max(best, texture2D(tex0, uv - vec2(0.0, texel)));
    gl_FragColor = best;
}

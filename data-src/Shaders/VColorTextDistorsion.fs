// The frame behind, bent by the distortion map, shows through wherever the
// surface texture is transparent.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
varying vec2 uvSurface;
varying vec2 uvDistortion;
varying vec4 screenPosition;

void main()
{
    vec2 screen = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    vec2 push = (texture2D(tex1, uvDistortion).rg - 0.5) * 0.06 * gl_Color.a;
    vec4 behind = texture2D(tex2, clamp(screen + push, 0.0, 1.0));
    vec4 surface = texture2D(tex0, uvSurface) * gl_Color;
    gl_FragColor = vec4(mix(behind.rgb, surface.rgb, surface.a), 1.0);
}

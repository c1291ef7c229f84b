// The red and green channels of the surface texture push the lookup into the
// frame behind; the vertex alpha scales the push and the vertex colour tints.
uniform sampler2D tex0;
uniform sampler2D tex1;
varying vec2 uvSurface;
varying vec4 screenPosition;

void main()
{
    vec2 screen = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
    vec2 push = (texture2D(tex0, uvSurface).rg - 0.5) * 0.06 * gl_Color.a;
    vec4 behind = texture2D(tex1, clamp(screen + push, 0.0, 1.0));
    gl_FragColor = vec4(behind.rgb * gl_Color.rgb, 1.0);
}

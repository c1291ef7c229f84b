// Bright pass for bloom: keeps what is brighter than 0.6 and stretches it to 0..1.
uniform sampler2D tex0;
varying vec2 uv;

void main()
{
    vec3 colour = texture2D(tex0, uv).rgb;
    gl_FragColor = vec4(max(colour - vec3(0.6), vec3(0.0)) / 0.4, 1.0);
}

// The frame is multiplied by the result: white leaves it as it is, the
// silhouette darkens it. Outside the projector's square nothing changes.
uniform sampler2D tex0;
varying vec4 shadowPosition;
varying float facing;

void main()
{
    vec2 uv = shadowPosition.xy / shadowPosition.w * 0.5 + 0.5;
    float depth = shadowPosition.z / shadowPosition.w;
    vec3 shade = vec3(1.0);
    if (uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0 && depth >= -1.0 && depth <= 1.0)
        shade = mix(vec3(1.0), texture2D(tex0, uv).rgb, facing);
    gl_FragColor = vec4(shade, 1.0);
}

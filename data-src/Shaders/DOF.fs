// Depth of field: mixes the sharp frame (tex0) with its blurred copy (tex1)
// by how far each pixel lies from the focus range. The depth image (tex2) is
// turned back into a distance with vCamData.xy = (P[10], P[14]) of the
// camera's projection; beyond (far - near) / 8 (vCamData.z = 8 / (far - near))
// the blur grows to full at twice that distance, and nearer than
// (far - near) / 400 (vCamData.w = 400 / (far - near)) it grows again.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform vec4 vCamData;
varying vec2 uv;

void main()
{
    float ndc = texture2D(tex2, uv).r * 2.0 - 1.0;
    float denominator = ndc + vCamData.x;
    float eyeDistance = abs(denominator) > 0.00001 ? vCamData.y / denominator : 1.0e6;
    float farBlur = clamp(eyeDistance * vCamData.z - 1.0, 0.0, 1.0);
    float nearBlur = clamp(1.0 - eyeDistance * vCamData.w, 0.0, 1.0);
    float blur = max(farBlur, nearBlur);
    gl_FragColor = vec4(mix(texture2D(tex0, uv).rgb, texture2D(tex1, uv).rgb, blur), 1.0);
}

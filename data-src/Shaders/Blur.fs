// Weights the nine taps of BlurH.vs / BlurV.vs: vWeights2.x for the centre,
// vWeights1 for the taps at distance 1 to 4 on either side.
uniform sampler2D tex0;
uniform vec4 vWeights1;
uniform vec4 vWeights2;
varying vec2 centre;
varying vec4 tapsNear;
varying vec4 tapsFar;
varying vec4 tapsNear2;
varying vec4 tapsFar2;

void main()
{
    vec4 sum = texture2D(tex0, centre) * vWeights2.x;
    sum += (texture2D(tex0, tapsNear.xy) + texture2D(tex0, tapsNear2.xy)) * vWeights1.x;
    sum += (texture2D(tex0, tapsNear.zw) + texture2D(tex0, tapsNear2.zw)) * vWeights1.y;
    sum += (texture2D(tex0, tapsFar.xy) + texture2D(tex0, tapsFar2.xy)) * vWeights1.z;
    sum += (texture2D(tex0, tapsFar.zw) + texture2D(tex0, tapsFar2.zw)) * vWeights1.w;
    gl_FragColor = sum;
}

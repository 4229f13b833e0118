// variant: Copy ps_4_0_level_9_1
// variant: RedToAlpha ps_4_0_level_9_1 RED_TO_ALPHA
// variant: YCoCg ps_4_0_level_9_1 YCOCG
// variant: YCoCgLinear ps_4_0_level_9_1 YCOCG LINEAR
// variant: YCoCgAlpha ps_4_0_level_9_1 YCOCG ALPHA_PLANE
// variant: YCoCgAlphaLinear ps_4_0_level_9_1 YCOCG ALPHA_PLANE LINEAR
// variant: Nv12 ps_4_0_level_9_1 NV12
// variant: Nv12Linear ps_4_0_level_9_1 NV12 LINEAR
// variant: P010 ps_4_0_level_9_1 P010
// variant: P010Linear ps_4_0_level_9_1 P010 LINEAR

Texture2D yTexture : register(t0);
Texture2D uvTexture : register(t1);
SamplerState ySampler : register(s0);
SamplerState uvSampler : register(s1);

static const float kMiddle8Bit = 0.501961;  // 128 / 255

// The block holds Co, Cg, their scale, and Y.
float3 ConvertScaledYCoCg(float4 block) {
    float2 chroma = (block.rg - kMiddle8Bit) / (block.b * 31.875 + 1);
    return block.a + float3(chroma.x - chroma.y, chroma.y, -chroma.x - chroma.y);
}

#if defined(NV12) || defined(P010)
// The stream's matrix and range, for the depth of its planes.
cbuffer cbColour : register(b0) {
    float4 yuvToRed;
    float4 yuvToGreen;
    float4 yuvToBlue;
};

float3 ConvertYuv(float y, float2 uv) {
    float4 yuv = float4(y, uv, 1);
    return float3(dot(yuvToRed, yuv), dot(yuvToGreen, yuv), dot(yuvToBlue, yuv));
}
#endif

float3 ConvertToLinear(float3 colour) {
    colour = max(colour, 0);
    return colour <= 0.03928 ? colour * 0.0773994 : pow((colour + 0.055) * 0.947867, 2.4);
}

float4 main(float4 position : SV_POSITION, float2 uv : TEXCOORD) : SV_Target {
    float4 colour = yTexture.Sample(ySampler, uv);
    float4 plane = uvTexture.Sample(uvSampler, uv);
#if defined(RED_TO_ALPHA)
    colour = colour.r;
#elif defined(YCOCG)
    colour = float4(ConvertScaledYCoCg(colour), 1);
#elif defined(NV12)
    colour = float4(ConvertYuv(colour.a, plane.rg), 1);
#elif defined(P010)
    colour = float4(saturate(ConvertYuv(colour.r, plane.rg)), 1);
#endif
#ifdef ALPHA_PLANE
    colour.a = plane.r;
#endif
#ifdef LINEAR
    colour.rgb = ConvertToLinear(colour.rgb);
#endif
    return colour;
}

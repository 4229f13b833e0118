// variant: TouchVertex vs_4_0 VERTEX
// variant: TouchPixel ps_4_0 PIXEL
// variant: TouchCompute cs_5_0 COMPUTE

// The least that a draw or a dispatch needs to read texture register 0 or to write a target.

#if defined(VERTEX)
float4 main(uint id : SV_VertexID) : SV_Position {
    const float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv.x * 2 - 1, 1 - uv.y * 2, 0, 1);
}
#elif defined(PIXEL)
Texture2D<float4> input : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
    return input.Load(int3(position.xy, 0));
}
#elif defined(COMPUTE)
RWTexture2D<float4> output : register(u0);

[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    output[id.xy] = float4(1, 1, 1, 1);
}
#endif

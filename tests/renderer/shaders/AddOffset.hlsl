// variant: AddOffset cs_5_0

cbuffer constants : register(b0) {
    uint offset;
};

StructuredBuffer<uint> values : register(t0);
RWTexture2D<float4> output : register(u0);

[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    output[id.xy] = float4((values[id.x] + offset) / 255.0, 0, 0, 1);
}

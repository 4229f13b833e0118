// variant: FullScreenTriangle vs_4_0
// variant: FullScreenQuad vs_4_0_level_9_1 FROM_MESH

cbuffer cbParams : register(b0) {
    float2 uvScale;
};

struct Vertex {
    float4 position : SV_Position;
    float2 uv : TexCoord;
};

Vertex MakeVertex(float2 uv) {
    Vertex vertex;
    vertex.position = float4(2 * uv.x - 1, 1 - 2 * uv.y, 0, 1);
    vertex.uv = uv * uvScale;
    return vertex;
}

#ifdef FROM_MESH
// Feature level 9 has no vertex id.
Vertex main(float2 uv : TexCoord) {
    return MakeVertex(uv);
}
#else
Vertex main(uint id : SV_VertexID) {
    return MakeVertex(float2((id * 2) & 2, id & 2));
}
#endif

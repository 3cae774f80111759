Caligari V00.01ALH             
PolH V0.01 Id 1 Parent 0 Size 00000209
Name Triangle
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
World Vertices 3
0 0 0
0 1 0
1 0 0
Texture Vertices 3
0 0
1 0
0 1
Faces 1
Face verts 3 flags 0 mat 0
<0,0> <1,1> <2,2> 
Mat1 V0.01 Id 2 Parent 0 Size 00000037
mat# 0
shader: phong  facet: faceted
rgb 1,0.5,0
alpha 1  ka 0.100000001  ks 0.5  exp 0.100000001  ior 1
END  V0.01 Id 3 Parent 0 Size 00000000

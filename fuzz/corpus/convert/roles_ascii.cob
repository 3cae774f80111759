Caligari V00.01ALH             
Grou V0.01 Id 1 Parent 0 Size 00000104
Name hull
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
PolH V0.01 Id 1 Parent 0 Size 00000466
Name Cube
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
World Vertices 8
-1 -1 -1
1 -1 -1
1 1 -1
-1 1 -1
-1 -1 1
1 -1 1
1 1 1
-1 1 1
Texture Vertices 4
0 0
1 0
1 1
0 1
Faces 6
Face verts 4 flags 0 mat 0
<0,0> <3,1> <2,2> <1,3> 
Face verts 4 flags 0 mat 0
<4,0> <5,1> <6,2> <7,3> 
Face verts 4 flags 0 mat 0
<0,0> <1,1> <5,2> <4,3> 
Face verts 4 flags 0 mat 0
<2,0> <3,1> <7,2> <6,3> 
Face verts 4 flags 0 mat 0
<1,0> <2,1> <6,2> <5,3> 
Face verts 4 flags 0 mat 0
<0,0> <4,1> <7,2> <3,3> 
Mat1 V0.01 Id 2 Parent 0 Size 00000074
mat# 0
shader: phong  facet: faceted
rgb 1,1,1
alpha 1  ka 0.100000001  ks 0.5  exp 0.100000001  ior 1
ShBx V0.04 Id 13 Parent 2 Size 00000245
Shader class: color
Shader name: "texture map" (texture map)
Number of parameters: 7
file name: string "D:\maps\hull.bmp"
S repeat: float 2
T repeat: float 3
S offset: float 0.100000001
T offset: float 0.200000003
animate: bool 0
filter: bool 0
Grou V0.01 Id 2 Parent 1 Size 00000106
Name turret
center 0 0 1.5
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 1.5
0 0 0 1
PolH V0.01 Id 3 Parent 0 Size 00000466
Name Cube
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 1.5
0 0 0 1
World Vertices 8
-0.400000006 -0.400000006 -0.400000006
0.400000006 -0.400000006 -0.400000006
0.400000006 0.400000006 -0.400000006
-0.400000006 0.400000006 -0.400000006
-0.400000006 -0.400000006 0.400000006
0.400000006 -0.400000006 0.400000006
0.400000006 0.400000006 0.400000006
-0.400000006 0.400000006 0.400000006
Texture Vertices 4
0 0
1 0
1 1
0 1
Faces 6
Face verts 4 flags 0 mat 0
<0,0> <3,1> <2,2> <1,3> 
Face verts 4 flags 0 mat 0
<4,0> <5,1> <6,2> <7,3> 
Face verts 4 flags 0 mat 0
<0,0> <1,1> <5,2> <4,3> 
Face verts 4 flags 0 mat 0
<2,0> <3,1> <7,2> <6,3> 
Face verts 4 flags 0 mat 0
<1,0> <2,1> <6,2> <5,3> 
Face verts 4 flags 0 mat 0
<0,0> <4,1> <7,2> <3,3> 
Mat1 V0.01 Id 4 Parent 0 Size 00000037
mat# 0
shader: phong  facet: faceted
rgb 0.300000012,0.300000012,0.300000012
alpha 1  ka 0.100000001  ks 0.5  exp 0.100000001  ior 1
Grou V0.01 Id 3 Parent 0 Size 00000107
Name detail1
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
PolH V0.01 Id 5 Parent 0 Size 00000466
Name Cube
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
World Vertices 8
-0.899999976 -0.899999976 -0.899999976
0.899999976 -0.899999976 -0.899999976
0.899999976 0.899999976 -0.899999976
-0.899999976 0.899999976 -0.899999976
-0.899999976 -0.899999976 0.899999976
0.899999976 -0.899999976 0.899999976
0.899999976 0.899999976 0.899999976
-0.899999976 0.899999976 0.899999976
Texture Vertices 4
0 0
1 0
1 1
0 1
Faces 6
Face verts 4 flags 0 mat 0
<0,0> <3,1> <2,2> <1,3> 
Face verts 4 flags 0 mat 0
<4,0> <5,1> <6,2> <7,3> 
Face verts 4 flags 0 mat 0
<0,0> <1,1> <5,2> <4,3> 
Face verts 4 flags 0 mat 0
<2,0> <3,1> <7,2> <6,3> 
Face verts 4 flags 0 mat 0
<1,0> <2,1> <6,2> <5,3> 
Face verts 4 flags 0 mat 0
<0,0> <4,1> <7,2> <3,3> 
Mat1 V0.01 Id 6 Parent 0 Size 00000037
mat# 0
shader: phong  facet: faceted
rgb 0.5,0.5,0.5
alpha 1  ka 0.100000001  ks 0.5  exp 0.100000001  ior 1
Grou V0.01 Id 4 Parent 1 Size 00000108
Name debris01
center 0 3 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 3
0 0 1 0
0 0 0 1
PolH V0.01 Id 7 Parent 0 Size 00000209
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
0 3 0
1 3 0
0 3 1
Texture Vertices 3
0 0
1 0
0 1
Faces 1
Face verts 3 flags 0 mat 0
<0,0> <1,1> <2,2> 
Mat1 V0.01 Id 8 Parent 0 Size 00000067
mat# 0
shader: phong  facet: faceted
rgb 1,1,1
alpha 1  ka 0.100000001  ks 0.5  exp 0.100000001  ior 1
ShBx V0.04 Id 14 Parent 8 Size 00000238
Shader class: color
Shader name: "texture map" (texture map)
Number of parameters: 7
file name: string "plate.tga"
S repeat: float 2
T repeat: float 3
S offset: float 0.100000001
T offset: float 0.200000003
animate: bool 0
filter: bool 0
Grou V0.01 Id 5 Parent 1 Size 00000106
Name shield
center 0 0 0.5
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0.5
0 0 0 1
PolH V0.01 Id 9 Parent 0 Size 00000290
Name Shield
center 0 0 0
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 0
0 1 0 0
0 0 1 0
0 0 0 1
World Vertices 4
3 3 3
-3 -3 3
-3 3 -3
3 -3 -3
Texture Vertices 1
0 0
Faces 4
Face verts 3 flags 0 mat 0
<0,0> <1,0> <2,0> 
Face verts 3 flags 0 mat 0
<0,0> <3,0> <1,0> 
Face verts 3 flags 0 mat 0
<0,0> <2,0> <3,0> 
Face verts 3 flags 0 mat 0
<1,0> <3,0> <2,0> 
Mat1 V0.01 Id 10 Parent 0 Size 00000037
mat# 0
shader: phong  facet: faceted
rgb 0.200000003,0.600000024,1
alpha 1  ka 0.100000001  ks 0.5  exp 0.100000001  ior 1
Grou V0.01 Id 6 Parent 5 Size 00000103
Name fin
center -1 0 1.20000005
x axis 1 0 0
y axis 0 1 0
z axis 0 0 1
Transform
1 0 0 -1
0 1 0 0
0 0 1 1.20000005
0 0 0 1
PolH V0.01 Id 11 Parent 0 Size 00000209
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
-1 0 1
-1.5 0 1
-1 0 1.60000002
Texture Vertices 3
0 0
1 0
0 1
Faces 1
Face verts 3 flags 0 mat 0
<0,0> <1,1> <2,2> 
END  V0.01 Id 12 Parent 0 Size 00000000

-- flarewave=1.0
-- title=Invert
-- caption=Inverts a level
-- input1=Level
-- output1=Inverted level

bridge = 5119 - bridge

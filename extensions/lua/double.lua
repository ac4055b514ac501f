-- flarewave=1.0
-- title=Double
-- caption=Doubles a level
-- input1=Level
-- output1=Doubled level

-- Twice the arriving level; the host clamps it to 5119.
bridge = bridge * 2

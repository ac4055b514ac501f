-- flarewave=1.0
-- title=Threshold
-- caption=Full or nothing
-- input1=Level
-- output1=Switched level

local threshold = 2560
if bridge >= threshold then
  bridge = 5119
else
  bridge = 0
end

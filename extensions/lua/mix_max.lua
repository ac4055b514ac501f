-- flarewave=1.0
-- title=Mix
-- caption=Highest of two levels
-- input1=Level A
-- input2=Level B
-- output1=Highest level

-- Input 2 only runs the script (there is no output 2); output 1 goes out when input 1
-- arrives. Globals live as long as the module, so other keeps the level of input 2.
if channel == 2 then
  other = bridge
elseif other and other > bridge then
  bridge = other
end

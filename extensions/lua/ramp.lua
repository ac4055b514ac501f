-- flarewave=1.0
-- title=Ramp
-- caption=A level that rises and wraps
-- output1=Ramp
-- output2=Falling ramp

-- No inputs: a source, run once per output in every pass.
step = (step or 0)
if channel == 1 then
  step = (step + 16) % 5120
  bridge = step
else
  bridge = 5119 - step
end

// libMistrel.so is made of the area libraries; this unit only gives the target a source.

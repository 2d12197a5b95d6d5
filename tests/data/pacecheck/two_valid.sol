# an optimal forest, child order of the first tree changed
(1,3);

(4,2);

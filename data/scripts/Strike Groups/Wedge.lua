-- A wedge: the slowest heavy squadron leads, fighters and frigates trail it on both sides.
-- OffsetFromParent is side, up, forward in the leader's frame, scaled by the spacing of the
-- squadrons' formation widths; DesiredShipTypes names attack families.
strikegroup =
{
  Name = "Point",
  OffsetFromParent = { 0, 0, 0 },
  DesiredShipTypes = "Capital, Frigate, Utility",
  Children =
  {
    {
      Name = "LeftWing",
      OffsetFromParent = { -0.01, 0, -0.01 },
      DesiredShipTypes = "Frigate, Fighter",
      Children =
      {
        { Name = "LeftTail", OffsetFromParent = { -0.01, 0, -0.01 }, DesiredShipTypes = "Fighter" },
      },
    },
    {
      Name = "RightWing",
      OffsetFromParent = { 0.01, 0, -0.01 },
      DesiredShipTypes = "Frigate, Fighter",
      Children =
      {
        { Name = "RightTail", OffsetFromParent = { 0.01, 0, -0.01 }, DesiredShipTypes = "Fighter" },
      },
    },
    { Name = "Rear", OffsetFromParent = { 0, 0, -0.014 }, DesiredShipTypes = "Utility, Capital" },
  },
}

-- A wall: squadrons side by side abreast of the leader, fighters on the outside.
strikegroup =
{
  Name = "Centre",
  OffsetFromParent = { 0, 0, 0 },
  DesiredShipTypes = "Capital, Frigate",
  Children =
  {
    {
      Name = "Left",
      OffsetFromParent = { -0.014, 0, 0 },
      DesiredShipTypes = "Frigate, Utility",
      Children =
      {
        { Name = "FarLeft", OffsetFromParent = { -0.014, 0, 0 }, DesiredShipTypes = "Fighter" },
      },
    },
    {
      Name = "Right",
      OffsetFromParent = { 0.014, 0, 0 },
      DesiredShipTypes = "Frigate, Utility",
      Children =
      {
        { Name = "FarRight", OffsetFromParent = { 0.014, 0, 0 }, DesiredShipTypes = "Fighter" },
      },
    },
  },
}

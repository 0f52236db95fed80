// View.
import React from "react";
export function View(props: { name: string }) {
  return <div className="v"><span>{props.name}</span>{[1, 2].map((x) => <b key={x}>{x}</b>)}</div>;
}
const Other = () => <><View name="x" /></>;

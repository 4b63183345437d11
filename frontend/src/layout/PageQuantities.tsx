// The current page's measured items with their quantities, until the takeoff table replaces it.
import { buildLegendItems } from '../drawing/legendItems';
import { markupPageKey } from '../markups/types';
import { useAppStore } from '../store/appStore';

export function PageQuantities() {
  const markups = useAppStore((s) => s.currentProject?.markups[markupPageKey(s.currentPageId)]);
  const pixelsPerFoot = useAppStore((s) => s.getPageScale(s.currentPageId).pixelsPerFoot);
  const items = buildLegendItems(markups ?? [], pixelsPerFoot);
  return (
    <table className="kv-quantities" data-testid="page-quantities">
      <tbody>
        {items.map((item, i) => (
          <tr key={i}>
            <td>
              <span className="kv-swatch" style={{ background: item.color }} />
              {item.name}
            </td>
            <td className="kv-quantity">{item.quantity}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

import { Autocomplete, AutocompleteItem } from "@heroui/react";
import { X } from "lucide-react";

export interface CompanyPickerProps {
  label: string;
  placeholder: string;
  /** The companies of the login history, most recent first. */
  companies: string[];
  company: string;
  onChange: (company: string) => void;
  onRemove: (company: string) => void;
  /** Enter in the field: on to the next one. */
  onEnter: () => void;
  fieldClasses: Record<string, string>;
}

/** The company field with the login history to pick from; free text stays allowed. */
export default function CompanyPicker({ label, placeholder, companies, company, onChange, onRemove, onEnter, fieldClasses }: CompanyPickerProps) {
  return (
    <Autocomplete
      label={label}
      labelPlacement="outside"
      placeholder={placeholder}
      allowsCustomValue
      menuTrigger="focus"
      defaultFilter={() => true}
      inputValue={company}
      onInputChange={onChange}
      onSelectionChange={(key) => key !== null && onChange(String(key))}
      onKeyDown={(event) => {
        if (event.key === "Enter") onEnter();
      }}
      inputProps={{ classNames: fieldClasses }}
    >
      {companies.map((name) => (
        <AutocompleteItem
          key={name}
          textValue={name}
          endContent={
            <span
              role="button"
              tabIndex={-1}
              aria-label={`删除${name}的登录历史`}
              className="rounded p-0.5 text-default-400 hover:bg-default-200"
              onPointerDown={(event) => event.stopPropagation()}
              onPointerUp={(event) => {
                event.stopPropagation();
                onRemove(name);
              }}
            >
              <X className="h-3.5 w-3.5" />
            </span>
          }
        >
          {name}
        </AutocompleteItem>
      ))}
    </Autocomplete>
  );
}
